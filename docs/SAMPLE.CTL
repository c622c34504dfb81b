; SAMPLE.CTL - sample configuration for Quorlix v0.02
; Copy it to QUORLIX.CTL beside the programs (QUORLIX.COM,
; QUORLIX2.EXE, QUORLIXW.EXE) and edit the copy; updates ship
; only SAMPLE.CTL.
;
; Comment lines begin with ";", "%", ":" or a blank.  An entry line
; begins in the first column:
;   <domain> <outbound base directory>
;
; First entry: the primary network.  Its outbound is used as it
; stands, with no zone extension: for its domain in any zone, for
; addresses without a zone and for addresses without a domain.
fidonet   C:\MAIL\OUTBOUND
;
; Every other entry gets the zone as a hexadecimal extension:
; 21:1/100@othernet is polled in C:\MAIL\OTHERNET.015.  Quorlix
; makes the outbound directory, but its parent (C:\MAIL) must
; exist.  For DOS, keep the last part of such a directory to 8
; characters without a dot.
othernet  C:\MAIL\OTHERNET
