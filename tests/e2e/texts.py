"""What both programs write, byte for byte, as the runs expect it."""

BANNER = (b"\r\n\r\nQuorlix v0.02 (c) 2026 The Quorlix developers\r\n"
          b"An extended Vendry utility for Binkley-style mailers\r\n\r\n")

USAGE = (b"\r\nInvalid command line detected!\r\n"
         b"Calling syntax for Quorlix:\r\n"
         b"\r\n     Quorlix <action> <flavour> <address>\r\n\r\n"
         b"Where: <action>  can be POLL\r\n"
         b"       <flavour> can be either CRASH, DIRECT, NORMAL, HOLD\r\n"
         b"       <address> can be any {abbreviated} 5d-Fido-Address\r\n"
         b"\r\n")

ILLEGAL_ADDRESS = b"Illegal address detected!\r\nAt least the <net>/<node> info is needed.\r\n"

NO_CONFIG = (b"Error while reading config file QUORLIX.CTL\r\n"
             b"Make sure that you have a valid config file\r\n")

UNKNOWN_DOMAIN = (b"ERROR!!\r\n"
                  b"Specified domain not found in internal list.\r\n"
                  b"Check your command line an Quorlix.Ctl.\r\n")


def status(flavour, zone, net, node, point, domain=b""):
    return b"Command/Flavour : Poll / %s (%d:%d/%d.%d@%s)\r\n" % (
        flavour, zone, net, node, point, domain)


def no_directory(path):
    return (b"Unable to create outbound directory %s !!\r\n" % path
            + b"Aborting ... (check your pathes)\r\n")


def already_there(path):
    return b"Done ... (file %s already exists)\r\n" % path


def not_created(path):
    return b"Error while creating pollfile %s\r\n" % path


def created(path):
    return b"Successfully created pollfile %s\r\n" % path
