(Sample probe of several tools, run by probe keys 2 and 3 with the tool)
(numbers in #1970 to #1989, 0 ending the list. The machine builder replaces)
(it with the tool change and probing cycle; here Z moves down 1 mm and back)
(once per listed tool.)
#1 = 0
#2 = #1970
WHILE [#2 GT 0] DO1
G91 G1 Z-1 F300
G0 Z1
#1 = #1 + 1
#2 = #[1970 + #1] * [#1 LT 20]
END1
G90
