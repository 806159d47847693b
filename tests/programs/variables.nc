%
(Variables and their ranges: locals #0..#49 belong to the program,)
(commons #50..#499 to every program, #500+n is parameter n,)
(#1500 and up are system variables.)
#1 = 5
#2 = #1 * 2
#50 = #2 + 1
#[60 + #1] = 7
#499 = #65 * 3
#70 = #563
#561 = 1234
#71 = #1630
#72 = #49
#73 = #1 + #[#1 - 4]
#0 = 4
#74 = #0
#75 = #[#1 * 100]
