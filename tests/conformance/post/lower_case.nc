(WORDS IN SMALL LETTERS)
g90 g21 g17
g0 x10. y5. z5.
g1 x20. f300.
g2 x30. y15. i0 j10.
m30
