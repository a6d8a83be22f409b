; multiseg.exe - an MZ program with two code segments, a data segment and a
; stack: far calls between the code segments, relocated segment words in the
; code and a far pointer in the data.
format MZ
entry main_seg:start
stack 200h

segment main_seg
start:  mov     ax, data_seg
        mov     ds, ax
        mov     dx, msg
        call    helper_seg:show
        les     bx, dword [farptr]
        mov     ax, es
        mov     ax, 4C00h
        int     21h

segment helper_seg
show:   mov     ah, 9
        int     21h
        call    near tail
        retf
tail:   nop
        ret

segment data_seg
msg     db      'multi-segment program', 13, 10, '$'
farptr  dw      show, helper_seg
table   dw      1, 2, 3, 4
buffer  rb      32
