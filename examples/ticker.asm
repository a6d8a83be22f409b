; ticker.com - a small resident program: it hooks the timer tick
; (INT 1Ch), counts the ticks and every 18 ticks shows a spinning mark in
; the top right corner of the colour text screen.  The transient part
; checks whether a copy is already resident, reads an optional
; TICKER.CFG whose first byte is the mark's attribute, asks for a key to
; go on, hooks the interrupt and stays resident with INT 27h.
;
; Build: nasm -f bin -o ticker.com ticker.asm
        cpu     8086
        org     100h

start:
        jmp     install

;---------------------------------------------------------------------
; Resident part.

signature       db      'TICK'
old_vector      dd      0
tick_count      dw      0
phase           db      0
attribute       db      1Fh
marks           db      '|/-\'

; The new INT 1Ch: counts, draws, then goes on to the old handler.
tick_handler:
        push    ax
        push    bx
        push    es
        inc     word [cs:tick_count]
        mov     ax, [cs:tick_count]
        mov     bl, 18
        div     bl
        or      ah, ah
        jnz     .chain
        call    draw_mark
.chain:
        pop     es
        pop     bx
        pop     ax
        jmp     far [cs:old_vector]

; Writes the next mark straight into the text screen.
draw_mark:
        mov     ax, 0B800h
        mov     es, ax
        mov     bl, [cs:phase]
        inc     bl
        and     bl, 3
        mov     [cs:phase], bl
        xor     bh, bh
        mov     al, [cs:marks+bx]
        mov     ah, [cs:attribute]
        mov     [es:79*2], ax
        ret

end_resident:

;---------------------------------------------------------------------
; Transient part: runs once, then its memory is given back.

msg_banner      db      'TICKER 1.2 - a timer tick display', 13, 10, '$'
msg_loaded      db      'TICKER is already resident.', 13, 10, '$'

install:
        mov     dx, msg_banner
        call    print
        call    check_loaded
        jnc     not_loaded
        mov     dx, msg_loaded
        call    print
        mov     ax, 4C01h
        int     21h
not_loaded:
        call    read_config
        mov     dx, msg_press
        call    print
        mov     ah, 08h                 ; wait for a key
        int     21h
        cmp     al, 27                  ; ESC gives up
        je      give_up
        mov     dx, tick_handler
        mov     ax, 251Ch               ; set the INT 1Ch vector
        int     21h
        mov     dx, msg_done
        call    print
        mov     dx, end_resident
        int     27h                     ; stay resident up to end_resident

give_up:
        mov     dx, msg_cancel
        call    print
        mov     ax, 4C00h
        int     21h

msg_press       db      'Press a key to install, ESC to cancel.', 13, 10, '$'
msg_done        db      'TICKER installed.', 13, 10, '$'
msg_cancel      db      'Not installed.', 13, 10, '$'

; DS:DX = a '$'-terminated string.
print:
        mov     ah, 09h
        int     21h
        ret

; Carry set when the INT 1Ch handler carries our signature.  Keeps the
; old vector for the chain either way.
check_loaded:
        mov     ax, 351Ch               ; get the INT 1Ch vector
        int     21h
        mov     [old_vector], bx
        mov     [old_vector+2], es
        mov     di, signature
        mov     si, di
        mov     cx, 4
        repe    cmpsb
        clc
        jne     .done
        stc
.done:
        push    cs
        pop     es
        ret

config_name     db      'TICKER.CFG', 0
config_byte     db      0

; Reads the attribute from TICKER.CFG when the file is there.
read_config:
        mov     dx, config_name
        mov     ax, 3D00h               ; open for reading
        int     21h
        jc      .none
        mov     bx, ax
        mov     dx, config_byte
        mov     cx, 1
        mov     ah, 3Fh                 ; read one byte
        int     21h
        jc      .close
        cmp     ax, 1
        jne     .close
        mov     al, [config_byte]
        mov     [attribute], al
.close:
        mov     ah, 3Eh                 ; close
        int     21h
.none:
        ret
