/* The application's ICO file, compiled in: the program reads no file at run time. */
    .section .rodata
    .balign 16
    .global tidewisp_window_icon_ico
    .global tidewisp_window_icon_ico_end
tidewisp_window_icon_ico:
    .incbin TIDEWISP_WINDOW_ICON_ICO
tidewisp_window_icon_ico_end:
    .section .note.GNU-stack,"",@progbits
