// The window kit's three faces, built into the program from the free DejaVu fonts that Debian ships, so
// that the first-start window draws the same on every machine, before any game data is known.
#ifndef VANTRELL_FONT_DIR
#define VANTRELL_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

#define VANTRELL_EMBED(name, file)                                     \
    __asm__(                                                           \
        ".section .rodata\n"                                           \
        ".global " #name "\n.global " #name "_end\n.balign 16\n" #name \
        ":\n"                                                          \
        ".incbin \"" VANTRELL_FONT_DIR "/" file "\"\n" #name           \
        "_end:\n.byte 0\n"                                             \
        ".previous\n")

VANTRELL_EMBED(vantrell_font_text, "DejaVuSans.ttf");
VANTRELL_EMBED(vantrell_font_bold, "DejaVuSans-Bold.ttf");
VANTRELL_EMBED(vantrell_font_mono, "DejaVuSansMono.ttf");
