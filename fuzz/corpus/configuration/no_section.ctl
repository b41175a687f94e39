; no section here
INPUTLENGTH=40
