# The simulated phones of the sample batch (./quarn uses this profile unless
# PRODUCTAPI_SIM_PROFILE names another; see simulator/README.md).
#
# A phone is of one product generation, and the two sample packages are of
# two (QM7 and KALO): they stand for two phones, one after the other on the
# same connection, each answering with its own identity, so that each gets an
# SPR file of its own. The KALO phone keeps the IMEI that its SIM lock data
# file names.
product_type.KALO_Sample = RM-2345
product_id.KALO_Sample = 004402BCDEF0123
