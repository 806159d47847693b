%
(DO/END numbers run up to 999: the index pass reports error 11.)
#50 = 1
WHILE [#50 LT 3] DO1000
#50 = #50 + 1
END1000
