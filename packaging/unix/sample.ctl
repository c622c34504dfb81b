; sample.ctl - sample configuration for quorlix v@QUORLIX_VERSION@ (Unix)
; Copy it to QUORLIX.CTL beside the quorlix program and edit the copy;
; updates ship only sample.ctl.  See quorlix(1).
;
; Comment lines begin with ";", "%", ":" or a blank.  An entry line
; begins in the first column:
;   <domain> <outbound base directory>
; The base is used exactly as written: Unix names are case-sensitive.
;
; First entry: the primary network, the outbound of binkd's first domain
; ("domain fidonet /var/spool/binkd/outbound 2").  It is used as it
; stands, with no zone extension: for its domain in any zone, for
; addresses without a zone and for addresses without a domain.
fidonet   /var/spool/binkd/outbound
;
; Every other entry gets the zone as a hexadecimal extension.  For the
; nodes of your network's other zones: 1:105/42@fidozone is polled in
; /var/spool/binkd/outbound.001, where binkd looks for zone 1.
fidozone  /var/spool/binkd/outbound
;
; Another network in the same outbound, each zone with its extension
; (binkd: "domain othernet alias-for fidonet"): 21:1/100@othernet is
; polled in /var/spool/binkd/outbound.015.  Quorlix makes the outbound
; directory, but its parent (/var/spool/binkd) must exist.
othernet  /var/spool/binkd/outbound
