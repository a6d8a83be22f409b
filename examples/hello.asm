; hello.com - a small hand-written DOS utility: prints a greeting and the
; count of its command-line characters, then exits with INT 21h / 4Ch.
        org     100h

start:  mov     dx, greeting
        call    print
        mov     al, [80h]               ; length of the command tail
        call    hexbyte
        mov     dx, crlf
        call    print
        mov     ax, 4C00h
        int     21h

; print: writes the '$'-terminated string at DS:DX
print:  mov     ah, 9
        int     21h
        ret

; hexbyte: writes AL as two hex digits
hexbyte:
        push    ax
        mov     cl, 4
        shr     al, cl
        call    hexdigit
        pop     ax
        and     al, 0Fh
hexdigit:
        add     al, '0'
        cmp     al, '9'
        jbe     .out
        add     al, 7
.out:   mov     dl, al
        mov     ah, 2
        int     21h
        ret

greeting db     'Hello from KORVEX! Tail length: $'
crlf    db      13, 10, '$'
