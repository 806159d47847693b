// The production screen's dialog table: every widget the screen owns, with
// its id, kind, first rectangle (window-relative) and placeholder text. The
// panels address the widgets by these ids, several of them computed from a
// base id (main_screen.h), so the rows keep this order and these ids.
#include "platform/kit/BUTTON.h"
#include "platform/kit/DIALOG.h"
#include "screens/production/main_screen.h"

// clang-format off
const std::array<GUI_WIDGET_CREATE_INFO, MAIN_DIALOG_ROWS> gMainScrDialogRes = {{
    {WINDOW_CreateIndirect, "Window", 2048, 0, 46, 1024, 509, 0, 0},  // 0
    {TEXT_CreateIndirect, "X", 2081, 25, 35, 53, 34, 0, 0},  // 1
    {TEXT_CreateIndirect, "Y", 2082, 25, 110, 53, 34, 0, 0},  // 2
    {TEXT_CreateIndirect, "Z", 2083, 25, 185, 53, 34, 0, 0},  // 3
    {TEXT_CreateIndirect, "A", 2084, 25, 260, 53, 34, 0, 0},  // 4
    {TEXT_CreateIndirect, "B", 2085, 25, 260, 53, 34, 0, 0},  // 5
    {TEXT_CreateIndirect, "", 2086, 53, 35, 32, 34, 0, 0},  // 6
    {TEXT_CreateIndirect, "", 2087, 53, 110, 32, 34, 0, 0},  // 7
    {TEXT_CreateIndirect, "", 2088, 53, 185, 32, 34, 0, 0},  // 8
    {TEXT_CreateIndirect, "", 2089, 53, 260, 32, 34, 0, 0},  // 9
    {TEXT_CreateIndirect, "", 2090, 53, 260, 32, 34, 0, 0},  // 10
    {TEXT_CreateIndirect, "", 2154, 53, 35, 32, 34, 0, 0},  // 11
    {TEXT_CreateIndirect, "", 2155, 53, 110, 32, 34, 0, 0},  // 12
    {TEXT_CreateIndirect, "", 2156, 53, 185, 32, 34, 0, 0},  // 13
    {TEXT_CreateIndirect, "", 2157, 53, 260, 32, 34, 0, 0},  // 14
    {TEXT_CreateIndirect, "", 2158, 53, 260, 32, 34, 0, 0},  // 15
    {TEXT_CreateIndirect, "", 2073, 15, 6, 100, 50, 0, 0},  // 16
    {TEXT_CreateIndirect, "Absolute pos.", 2075, 125, 6, 258, 50, 0, 0},  // 17
    {TEXT_CreateIndirect, "Relative pos.", 2074, 384, 6, 298, 50, 0, 0},  // 18
    {TEXT_CreateIndirect, "0.000", 2096, 85, 35, 298, 75, 0, 0},  // 19
    {TEXT_CreateIndirect, "0.000", 2097, 85, 110, 298, 75, 0, 0},  // 20
    {TEXT_CreateIndirect, "0.000", 2098, 85, 185, 298, 75, 0, 0},  // 21
    {TEXT_CreateIndirect, "0.000", 2099, 85, 260, 298, 75, 0, 0},  // 22
    {TEXT_CreateIndirect, "0.000", 2100, 85, 260, 298, 75, 0, 0},  // 23
    {TEXT_CreateIndirect, "0.000", 2091, 384, 35, 298, 75, 0, 0},  // 24
    {TEXT_CreateIndirect, "0.000", 2092, 384, 110, 298, 75, 0, 0},  // 25
    {TEXT_CreateIndirect, "0.000", 2093, 384, 185, 298, 75, 0, 0},  // 26
    {TEXT_CreateIndirect, "0.000", 2094, 384, 260, 298, 75, 0, 0},  // 27
    {TEXT_CreateIndirect, "0.000", 2095, 384, 260, 298, 75, 0, 0},  // 28
    {TEXT_CreateIndirect, "FRO", 2049, 750, 4, 120, 40, 0, 0},  // 29
    {TEXT_CreateIndirect, "100%", 2059, 915, 4, 100, 40, 0, 0},  // 30
    {TEXT_CreateIndirect, "SRO", 2050, 750, 42, 120, 40, 0, 0},  // 31
    {TEXT_CreateIndirect, "100%", 2060, 915, 42, 100, 40, 0, 0},  // 32
    {TEXT_CreateIndirect, "SJR", 2051, 750, 82, 120, 40, 0, 0},  // 33
    {TEXT_CreateIndirect, " ", 2151, 883, 82, 57, 40, 0, 0},  // 34
    {TEXT_CreateIndirect, "100%", 2061, 940, 82, 75, 40, 0, 0},  // 35
    {TEXT_CreateIndirect, "F", 2052, 750, 131, 120, 40, 0, 0},  // 36
    {TEXT_CreateIndirect, "99999", 2062, 868, 131, 73, 40, 0, 0},  // 37
    {TEXT_CreateIndirect, "99999", 2063, 942, 131, 73, 40, 0, 0},  // 38
    {TEXT_CreateIndirect, "S", 2053, 750, 171, 120, 40, 0, 0},  // 39
    {TEXT_CreateIndirect, "99999", 2064, 868, 171, 73, 40, 0, 0},  // 40
    {TEXT_CreateIndirect, "99999", 2065, 942, 171, 73, 40, 0, 0},  // 41
    {TEXT_CreateIndirect, "", 2054, 1024, 171, 100, 40, 0, 0},  // 42
    {TEXT_CreateIndirect, "T", 2106, 750, 211, 120, 40, 0, 0},  // 43
    {TEXT_CreateIndirect, "T1", 2107, 942, 211, 73, 40, 0, 0},  // 44
    {TEXT_CreateIndirect, "Total pieces", 2055, 750, 256, 120, 38, 0, 0},  // 45
    {TEXT_CreateIndirect, "G54", 2112, 915, 256, 100, 38, 0, 0},  // 46
    {TEXT_CreateIndirect, "Pieces", 2108, 750, 294, 120, 38, 0, 0},  // 47
    {TEXT_CreateIndirect, "0", 2109, 915, 294, 100, 38, 0, 0},  // 48
    {TEXT_CreateIndirect, "Cycles", 2113, 750, 332, 120, 38, 0, 0},  // 49
    {TEXT_CreateIndirect, "0", 2114, 915, 332, 100, 38, 0, 0},  // 50
    {TEXT_CreateIndirect, "Cut time", 2110, 750, 370, 120, 38, 0, 0},  // 51
    {TEXT_CreateIndirect, "00:00:00", 2111, 868, 370, 146, 38, 0, 0},  // 52
    {TEXT_CreateIndirect, "G43", 2153, 753, 410, 120, 35, 0, 0},  // 53
    {TEXT_CreateIndirect, "", 2066, 0, 464, 1024, 44, 0, 0},  // 54
    {TEXT_CreateIndirect, "", 2101, 4, 264, 738, 39, 0, 0},  // 55
    {TEXT_CreateIndirect, "", 2102, 4, 304, 738, 39, 0, 0},  // 56
    {TEXT_CreateIndirect, "", 2103, 4, 344, 738, 39, 0, 0},  // 57
    {TEXT_CreateIndirect, "", 2104, 4, 383, 738, 39, 0, 0},  // 58
    {TEXT_CreateIndirect, "", 2105, 4, 423, 738, 39, 0, 0},  // 59
    {TEXT_CreateIndirect, "", 2070, 370, 256, 2, 207, 0, 0},  // 60
    {TEXT_CreateIndirect, "", 2071, 682, 16, 64, 300, 0, 0},  // 61
    {TEXT_CreateIndirect, "", 2072, 682, 0, 64, 35, 0, 0},  // 62
    {LISTVIEW_CreateIndirect, "coord", 2115, 0, 258, 744, 155, 13, 0},  // 63
    {TEXT_CreateIndirect, "Z raise/lower step", 2116, 470, 440, 170, 24, 0, 0},  // 64
    {TEXT_CreateIndirect, "99999", 2117, 640, 440, 104, 24, 0, 0},  // 65: wide enough for "0.01 mm"
    {TEXT_CreateIndirect, "Caption 0", 2120, 10, 263, 144, 29, 0, 0},  // 66
    {TEXT_CreateIndirect, "Caption 1", 2121, 10, 292, 144, 29, 0, 0},  // 67
    {TEXT_CreateIndirect, "Caption 2", 2122, 10, 321, 144, 29, 0, 0},  // 68
    {TEXT_CreateIndirect, "Caption 3", 2123, 380, 263, 144, 29, 0, 0},  // 69
    {TEXT_CreateIndirect, "Caption 4", 2124, 380, 292, 144, 29, 0, 0},  // 70
    {TEXT_CreateIndirect, "Caption 5", 2125, 380, 321, 144, 29, 0, 0},  // 71
    {TEXT_CreateIndirect, "Caption 6", 2126, 2, 432, 144, 29, 0, 0},  // 72
    {TEXT_CreateIndirect, "Caption 7", 2127, 2, 432, 144, 29, 0, 0},  // 73
    {TEXT_CreateIndirect, "G54", 2133, 160, 263, 120, 29, 0, 0},  // 74
    {TEXT_CreateIndirect, "T1", 2134, 160, 292, 120, 29, 0, 0},  // 75
    {TEXT_CreateIndirect, "0000.000", 2135, 160, 321, 120, 29, 0, 0},  // 76
    {TEXT_CreateIndirect, "0000.000", 2136, 530, 263, 120, 29, 0, 0},  // 77
    {TEXT_CreateIndirect, "0000.000", 2137, 530, 292, 120, 29, 0, 0},  // 78
    {TEXT_CreateIndirect, "0000.000", 2138, 530, 321, 120, 29, 0, 0},  // 79
    {TEXT_CreateIndirect, "0000.000", 2139, 152, 432, 120, 29, 0, 0},  // 80
    {TEXT_CreateIndirect, "0000.000", 2140, 152, 432, 120, 29, 0, 0},  // 81
    {TEXT_CreateIndirect, " ", 2236, 160, 263, 120, 29, 0, 0},  // 82
    {TEXT_CreateIndirect, " ", 2237, 160, 263, 120, 29, 0, 0},  // 83
    {TEXT_CreateIndirect, " ", 2238, 160, 263, 120, 29, 0, 0},  // 84
    {TEXT_CreateIndirect, " ", 2239, 160, 263, 120, 29, 0, 0},  // 85
    {TEXT_CreateIndirect, " ", 2240, 160, 263, 120, 29, 0, 0},  // 86
    {TEXT_CreateIndirect, " ", 2241, 160, 263, 120, 29, 0, 0},  // 87
    {TEXT_CreateIndirect, " ", 2242, 160, 263, 120, 29, 0, 0},  // 88
    {TEXT_CreateIndirect, " ", 2243, 160, 263, 120, 29, 0, 0},  // 89
    {TEXT_CreateIndirect, " ", 2244, 160, 263, 120, 29, 0, 0},  // 90
    {TEXT_CreateIndirect, " ", 2245, 160, 263, 120, 29, 0, 0},  // 91
    {TEXT_CreateIndirect, " ", 2246, 160, 263, 120, 29, 0, 0},  // 92
    {TEXT_CreateIndirect, " ", 2247, 160, 263, 120, 29, 0, 0},  // 93
    {TEXT_CreateIndirect, " ", 2248, 160, 263, 120, 29, 0, 0},  // 94
    {TEXT_CreateIndirect, " ", 2249, 160, 263, 120, 29, 0, 0},  // 95
    {TEXT_CreateIndirect, " ", 2250, 160, 263, 120, 29, 0, 0},  // 96
    {TEXT_CreateIndirect, " ", 2251, 160, 263, 120, 29, 0, 0},  // 97
    {TEXT_CreateIndirect, " ", 2252, 160, 263, 120, 29, 0, 0},  // 98
    {TEXT_CreateIndirect, " ", 2253, 160, 263, 120, 29, 0, 0},  // 99
    {TEXT_CreateIndirect, " ", 2254, 160, 263, 120, 29, 0, 0},  // 100
    {TEXT_CreateIndirect, " ", 2255, 160, 263, 120, 29, 0, 0},  // 101
    {TEXT_CreateIndirect, " ", 2211, 160, 263, 120, 29, 0, 0},  // 102
    {TEXT_CreateIndirect, " ", 2212, 160, 263, 120, 29, 0, 0},  // 103
    {TEXT_CreateIndirect, " ", 2213, 160, 263, 120, 29, 0, 0},  // 104
    {TEXT_CreateIndirect, " ", 2214, 160, 263, 120, 29, 0, 0},  // 105
    {TEXT_CreateIndirect, " ", 2215, 160, 263, 120, 29, 0, 0},  // 106
    {TEXT_CreateIndirect, " ", 2216, 160, 263, 120, 29, 0, 0},  // 107
    {TEXT_CreateIndirect, " ", 2217, 160, 263, 120, 29, 0, 0},  // 108
    {TEXT_CreateIndirect, " ", 2218, 160, 263, 120, 29, 0, 0},  // 109
    {TEXT_CreateIndirect, " ", 2219, 160, 263, 120, 29, 0, 0},  // 110
    {TEXT_CreateIndirect, " ", 2220, 160, 263, 120, 29, 0, 0},  // 111
    {TEXT_CreateIndirect, " ", 2221, 160, 263, 120, 29, 0, 0},  // 112
    {TEXT_CreateIndirect, " ", 2222, 160, 263, 120, 29, 0, 0},  // 113
    {TEXT_CreateIndirect, " ", 2223, 160, 263, 120, 29, 0, 0},  // 114
    {TEXT_CreateIndirect, " ", 2224, 160, 263, 120, 29, 0, 0},  // 115
    {TEXT_CreateIndirect, " ", 2225, 160, 263, 120, 29, 0, 0},  // 116
    {TEXT_CreateIndirect, " ", 2226, 160, 263, 120, 29, 0, 0},  // 117
    {TEXT_CreateIndirect, " ", 2227, 160, 263, 120, 29, 0, 0},  // 118
    {TEXT_CreateIndirect, " ", 2228, 160, 263, 120, 29, 0, 0},  // 119
    {TEXT_CreateIndirect, " ", 2229, 160, 263, 120, 29, 0, 0},  // 120
    {TEXT_CreateIndirect, " ", 2230, 160, 263, 120, 29, 0, 0},  // 121
    {TEXT_CreateIndirect, " ", 2231, 160, 263, 120, 29, 0, 0},  // 122
    {TEXT_CreateIndirect, " ", 2232, 160, 263, 120, 29, 0, 0},  // 123
    {TEXT_CreateIndirect, " ", 2233, 160, 263, 120, 29, 0, 0},  // 124
    {TEXT_CreateIndirect, " ", 2234, 160, 263, 120, 29, 0, 0},  // 125
    {TEXT_CreateIndirect, "Hint1", 2144, 2, 400, 400, 30, 0, 0},  // 126
    {TEXT_CreateIndirect, "Hint2", 2145, 2, 430, 400, 30, 0, 0},  // 127
    {TEXT_CreateIndirect, "Hint1", 2146, 2, 400, 400, 30, 0, 0},  // 128
    {TEXT_CreateIndirect, "Hint2", 2147, 2, 430, 400, 30, 0, 0},  // 129
    {TEXT_CreateIndirect, "Hint1", 2148, 2, 400, 400, 30, 0, 0},  // 130
    {TEXT_CreateIndirect, "Hint2", 2149, 2, 430, 400, 30, 0, 0},  // 131
    {LISTVIEW_CreateIndirect, "coord", 2152, 0, 258, 744, 122, 13, 0},  // 132
    {LISTVIEW_CreateIndirect, "coord", 2189, 0, 258, 744, 205, 13, 0},  // 133
    {BUTTON_CreateIndirect, "BUTTON0", 2190, 10, 10, 160, 45, 0, 0},  // 134
    {BUTTON_CreateIndirect, "BUTTON1", 2191, 10, 61, 160, 45, 0, 0},  // 135
    {BUTTON_CreateIndirect, "BUTTON2", 2192, 10, 112, 160, 45, 0, 0},  // 136
    {BUTTON_CreateIndirect, "BUTTON3", 2193, 10, 10, 160, 45, 0, 0},  // 137
    {BUTTON_CreateIndirect, "BUTTON4", 2194, 10, 61, 160, 45, 0, 0},  // 138
    {BUTTON_CreateIndirect, "BUTTON5", 2195, 10, 112, 160, 45, 0, 0},  // 139
    {BUTTON_CreateIndirect, "BUTTON6", 2196, 10, 10, 160, 45, 0, 0},  // 140
    {BUTTON_CreateIndirect, "BUTTON7", 2197, 10, 61, 160, 45, 0, 0},  // 141
    {BUTTON_CreateIndirect, "BUTTON8", 2198, 10, 112, 160, 45, 0, 0},  // 142
    {BUTTON_CreateIndirect, "BUTTON9", 2199, 10, 10, 160, 45, 0, 0},  // 143
    {BUTTON_CreateIndirect, "BUTTON10", 2200, 10, 61, 160, 45, 0, 0},  // 144
    {BUTTON_CreateIndirect, "BUTTON11", 2201, 10, 112, 160, 45, 0, 0},  // 145
    {BUTTON_CreateIndirect, "BUTTON12", 2202, 10, 10, 160, 45, 0, 0},  // 146
    {BUTTON_CreateIndirect, "BUTTON13", 2203, 10, 61, 160, 45, 0, 0},  // 147
    {BUTTON_CreateIndirect, "BUTTON14", 2204, 10, 112, 160, 45, 0, 0},  // 148
    {BUTTON_CreateIndirect, "BUTTON15", 2205, 10, 10, 160, 45, 0, 0},  // 149
    {BUTTON_CreateIndirect, "BUTTON16", 2206, 10, 61, 160, 45, 0, 0},  // 150
    {BUTTON_CreateIndirect, "BUTTON17", 2207, 10, 112, 160, 45, 0, 0},  // 151
    {BUTTON_CreateIndirect, "BUTTON18", 2208, 10, 10, 160, 45, 0, 0},  // 152
    {BUTTON_CreateIndirect, "BUTTON19", 2209, 10, 61, 160, 45, 0, 0},  // 153
    {BUTTON_CreateIndirect, "BUTTON0", 2257, 10, 10, 160, 45, 0, 0},  // 154
    {BUTTON_CreateIndirect, "BUTTON1", 2258, 10, 61, 160, 45, 0, 0},  // 155
    {BUTTON_CreateIndirect, "BUTTON2", 2259, 10, 112, 160, 45, 0, 0},  // 156
    {BUTTON_CreateIndirect, "BUTTON3", 2260, 10, 10, 160, 45, 0, 0},  // 157
    {BUTTON_CreateIndirect, "BUTTON4", 2261, 10, 61, 160, 45, 0, 0},  // 158
    {BUTTON_CreateIndirect, "BUTTON5", 2262, 10, 112, 160, 45, 0, 0},  // 159
    {BUTTON_CreateIndirect, "BUTTON6", 2263, 10, 10, 160, 45, 0, 0},  // 160
    {BUTTON_CreateIndirect, "BUTTON7", 2264, 10, 61, 160, 45, 0, 0},  // 161
    {BUTTON_CreateIndirect, "BUTTON8", 2265, 10, 112, 160, 45, 0, 0},  // 162
    {BUTTON_CreateIndirect, "BUTTON9", 2266, 10, 10, 160, 45, 0, 0},  // 163
    {BUTTON_CreateIndirect, "BUTTON10", 2267, 10, 61, 160, 45, 0, 0},  // 164
    {BUTTON_CreateIndirect, "BUTTON11", 2268, 10, 112, 160, 45, 0, 0},  // 165
    {BUTTON_CreateIndirect, "BUTTON12", 2269, 10, 10, 160, 45, 0, 0},  // 166
    {BUTTON_CreateIndirect, "BUTTON13", 2270, 10, 61, 160, 45, 0, 0},  // 167
    {BUTTON_CreateIndirect, "BUTTON14", 2271, 10, 112, 160, 45, 0, 0},  // 168
    {BUTTON_CreateIndirect, "BUTTON15", 2272, 10, 10, 160, 45, 0, 0},  // 169
    {BUTTON_CreateIndirect, "BUTTON16", 2273, 10, 61, 160, 45, 0, 0},  // 170
    {BUTTON_CreateIndirect, "BUTTON17", 2274, 10, 112, 160, 45, 0, 0},  // 171
    {BUTTON_CreateIndirect, "BUTTON18", 2275, 10, 10, 160, 45, 0, 0},  // 172
    {BUTTON_CreateIndirect, "BUTTON19", 2276, 10, 61, 160, 45, 0, 0},  // 173
    {TEXT_CreateIndirect, "Extra keys:", 2278, 10, 263, 144, 29, 0, 0},  // 174
    {TEXT_CreateIndirect, "Input:", 2279, 10, 292, 144, 29, 0, 0},  // 175
    {BUTTON_CreateIndirect, "BUTTON0", 2280, 10, 10, 160, 45, 0, 0},  // 176
    {BUTTON_CreateIndirect, "BUTTON1", 2281, 10, 61, 160, 45, 0, 0},  // 177
    {BUTTON_CreateIndirect, "BUTTON2", 2282, 10, 112, 160, 45, 0, 0},  // 178
    {BUTTON_CreateIndirect, "BUTTON3", 2283, 10, 10, 160, 45, 0, 0},  // 179
    {BUTTON_CreateIndirect, "BUTTON4", 2284, 10, 61, 160, 45, 0, 0},  // 180
    {BUTTON_CreateIndirect, "BUTTON5", 2285, 10, 112, 160, 45, 0, 0},  // 181
    {BUTTON_CreateIndirect, "BUTTON6", 2286, 10, 10, 160, 45, 0, 0},  // 182
    {BUTTON_CreateIndirect, "BUTTON7", 2287, 10, 61, 160, 45, 0, 0},  // 183
    {BUTTON_CreateIndirect, "BUTTON4", 2288, 10, 112, 160, 45, 0, 0},  // 184
    {BUTTON_CreateIndirect, "BUTTON5", 2289, 10, 10, 160, 45, 0, 0},  // 185
    {BUTTON_CreateIndirect, "BUTTON6", 2290, 10, 61, 160, 45, 0, 0},  // 186
    {BUTTON_CreateIndirect, "BUTTON7", 2291, 10, 112, 160, 45, 0, 0},  // 187
    {TEXT_CreateIndirect, "Station 1 code:", 2293, 10, 263, 144, 29, 0, 0},  // 188
    {TEXT_CreateIndirect, "Station 2 code:", 2294, 10, 292, 144, 29, 0, 0},  // 189
    {TEXT_CreateIndirect, "Station 3 code:", 2295, 10, 263, 144, 29, 0, 0},  // 190
    {TEXT_CreateIndirect, "Station 4 code:", 2296, 10, 292, 144, 29, 0, 0},  // 191
    {BUTTON_CreateIndirect, "BUTTON0", 2298, 10, 10, 160, 45, 0, 0},  // 192
    {BUTTON_CreateIndirect, "BUTTON1", 2299, 10, 61, 160, 45, 0, 0},  // 193
    {BUTTON_CreateIndirect, "BUTTON2", 2300, 10, 112, 160, 45, 0, 0},  // 194
    {BUTTON_CreateIndirect, "BUTTON3", 2301, 10, 10, 160, 45, 0, 0},  // 195
    {BUTTON_CreateIndirect, "BUTTON4", 2302, 10, 61, 160, 45, 0, 0},  // 196
    {BUTTON_CreateIndirect, "BUTTON5", 2303, 10, 112, 160, 45, 0, 0},  // 197
    {LISTVIEW_CreateIndirect, "coord", 2309, 0, 191, 744, 205, 13, 0},  // 198
    {TEXT_CreateIndirect, "[0.000-3000]", 2310, 292, 378, 288, 42, 0, 0},  // 199
    {TEXT_CreateIndirect, "Description 1", 2311, 292, 418, 840, 28, 0, 0},  // 200
    {LISTVIEW_CreateIndirect, "Program", 2312, 0, 191, 372, 272, 13, 0},  // 201
    {LISTVIEW_CreateIndirect, "Subprogram", 2313, 372, 191, 372, 272, 13, 0},  // 202
    {BUTTON_CreateIndirect, "BUTTON0", 2314, 10, 10, 160, 45, 0, 0},  // 203
}};
// clang-format on
