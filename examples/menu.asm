; menu.exe - a small menu-driven DOS program in several segments.
;
; The main code segment reads a command key and dispatches it through a
; word table in the code segment; the commands live in three code
; segments reached by far calls, one of them through a far pointer kept
; in the data.  Two data segments (messages and variables; tables) and a
; stack segment of its own.  DOS services: print string, print
; character, read key without echo, open/read/close a file, get the
; date, exit.
;
; Build: fasm menu.asm menu.exe
format MZ
entry main_code:start
stack stack_seg:stack_top

;---------------------------------------------------------------------
segment main_code

start:  mov     ax, data_seg
        mov     ds, ax
        mov     [psp_seg], es
        call    far io_code:print_banner
command_loop:
        mov     dx, prompt
        call    far io_code:print_string
        mov     ah, 08h                 ; read a key, no echo
        int     21h
        mov     [last_key], al
        sub     al, '0'
        cmp     al, COMMANDS - 1
        ja      bad_key
        cbw
        shl     ax, 1
        mov     bx, ax
        jmp     word [cs:command_table+bx]

bad_key:
        mov     dx, msg_bad
        call    far io_code:print_string
        jmp     command_loop

cmd_help:
        mov     dx, msg_help
        call    far io_code:print_string
        jmp     command_loop

cmd_date:
        mov     ah, 2Ah                 ; get the date
        int     21h
        mov     [year], cx
        mov     [month_day], dx
        mov     al, dh
        call    far io_code:print_number
        mov     dl, '-'
        call    far io_code:print_char
        mov     al, byte [month_day]
        call    far io_code:print_number
        call    far io_code:new_line
        jmp     command_loop

cmd_file:
        call    dword [file_handler]    ; far pointer in the data
        jc      file_failed
        jmp     command_loop
file_failed:
        mov     dx, msg_nofile
        call    far io_code:print_string
        jmp     command_loop

cmd_sum:
        call    far calc_code:table_sum
        mov     [sum], ax
        call    far io_code:print_number
        call    far io_code:new_line
        jmp     command_loop

cmd_beep:
        mov     dl, 7
        call    far io_code:print_char
        jmp     command_loop

cmd_quit:
        mov     dx, msg_bye
        call    far io_code:print_string
        mov     ax, 4C00h
        int     21h

; The handlers of the command keys 0 to 5.
command_table:
        dw      cmd_help
        dw      cmd_date
        dw      cmd_file
        dw      cmd_sum
        dw      cmd_beep
        dw      cmd_quit
COMMANDS = ($ - command_table) / 2

;---------------------------------------------------------------------
segment io_code

print_banner:
        mov     dx, msg_banner
        call    near put_dollar
        retf

; DS:DX = a '$'-terminated string.
print_string:
        call    near put_dollar
        retf

put_dollar:
        mov     ah, 09h
        int     21h
        ret

; DL = the character.
print_char:
        mov     ah, 02h
        int     21h
        retf

new_line:
        mov     dx, msg_crlf
        call    near put_dollar
        retf

; AL = a number 0..255, printed in decimal.
print_number:
        push    bx
        push    cx
        xor     ah, ah
        mov     bl, 10
        xor     cx, cx
.divide:
        div     bl
        push    ax
        inc     cx
        xor     ah, ah
        or      al, al
        jnz     .divide
.digits:
        pop     dx
        mov     dl, dh
        add     dl, '0'
        mov     ah, 02h
        int     21h
        loop    .digits
        pop     cx
        pop     bx
        retf

; Reads the first block of MENU.DAT and prints its byte count; carry set
; when the file cannot be opened.
show_file:
        push    ds
        mov     dx, file_name
        mov     ax, 3D00h               ; open for reading
        int     21h
        jc      .done
        mov     [file_handle], ax
        mov     bx, ax
        mov     dx, file_buffer
        mov     cx, FILE_BUFFER_SIZE
        mov     ah, 3Fh                 ; read
        int     21h
        jc      .close
        mov     [file_bytes], ax
        call    far io_code:print_number
        call    near new_line_near
.close:
        mov     bx, [file_handle]
        mov     ah, 3Eh                 ; close
        int     21h
        clc
.done:
        pop     ds
        retf

new_line_near:
        mov     dx, msg_crlf
        call    near put_dollar
        ret

;---------------------------------------------------------------------
segment calc_code

; The sum of the word table of table_seg, in AX.
table_sum:
        push    ds
        push    si
        push    cx
        mov     ax, table_seg
        mov     ds, ax
        mov     si, values
        mov     cx, [value_count]
        xor     ax, ax
.add:   add     ax, [si]
        add     si, 2
        loop    .add
        les     bx, dword [table_owner]       ; far pointer back to the data
        mov     [es:bx], ax
        pop     cx
        pop     si
        pop     ds
        retf

;---------------------------------------------------------------------
segment data_seg

msg_banner      db      'MENU 1.0 - sample program', 13, 10, '$'
prompt          db      13, 10, 'Command (0-5): $'
msg_help        db      13, 10, '0 help  1 date  2 file  3 sum  4 beep  5 quit', 13, 10, '$'
msg_bad         db      13, 10, 'Unknown command.', 13, 10, '$'
msg_nofile      db      13, 10, 'Cannot open MENU.DAT', 13, 10, '$'
msg_bye         db      13, 10, 'Goodbye.', 13, 10, '$'
msg_crlf        db      13, 10, '$'
file_name       db      'MENU.DAT', 0
file_handler    dw      show_file, io_code
banner_entry    dw      print_banner, io_code
psp_seg         dw      0
last_key        db      0
year            dw      0
month_day       dw      0
sum             dw      0
file_handle     dw      0
file_bytes      dw      0
FILE_BUFFER_SIZE = 128
file_buffer     rb      FILE_BUFFER_SIZE

;---------------------------------------------------------------------
segment table_seg

value_count     dw      8
values          dw      3, 1, 4, 1, 5, 9, 2, 6
table_owner     dw      sum, data_seg

;---------------------------------------------------------------------
segment stack_seg

                rb      512
stack_top:
