(Spindle key M5: the spindle stops.)
M5
