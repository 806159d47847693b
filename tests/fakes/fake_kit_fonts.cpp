// The kit's fonts replaced by the fixed test fonts, so pop-up layouts and
// goldens do not depend on the installed font packages: the 24- and 48-pixel
// fonts (and the 32-pixel ones) become 12 x 16 cells, the 18- and 20-pixel
// ones 8 x 16. Link kit_test_fonts and leave kit_fonts out.
#include "platform/kit/kit_font.h"

const GUI_FONT FontGb18 = KitTestFont8x16;
const GUI_FONT FontGb24 = KitTestFont12x16;
const GUI_FONT FontLabel18 = KitTestFont8x16;
const GUI_FONT FontCoord45 = KitTestFont12x16;
const GUI_FONT FontDro48 = KitTestFont12x16;
const GUI_FONT GUI_Font18_ASCII = KitTestFont8x16;
const GUI_FONT GUI_Font24_ASCII = KitTestFont12x16;
const GUI_FONT GUI_Font32_ASCII = KitTestFont12x16;
const GUI_FONT GUI_Font24B_ASCII = KitTestFont12x16;
const GUI_FONT GUI_Font32B_ASCII = KitTestFont12x16;
const GUI_FONT GUI_FontAA20 = KitTestFont8x16;
