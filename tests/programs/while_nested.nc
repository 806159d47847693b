%
(WHILE/DO/END nested two and three deep; loop numbers are unique in a program.)
#50 = 0
#1 = 0
WHILE [#1 LT 3] DO1
  #2 = 0
  WHILE [#2 LT 4] DO2
    #50 = #50 + 1
    #2 = #2 + 1
  END2
  #1 = #1 + 1
END1
#51 = #1 * 100 + #2
#3 = 0
WHILE [#3 LT 2] DO3
  #4 = 0
  WHILE [#4 LT 2] DO4
    #5 = 0
    WHILE [#5 LT 2] DO5
      #52 = #52 + 1
      #5 = #5 + 1
    END5
    #4 = #4 + 1
  END4
  #3 = #3 + 1
END3
WHILE [0] DO6
  #53 = 99
END6
G90 G1 X[#50] Y[#52] F3000
