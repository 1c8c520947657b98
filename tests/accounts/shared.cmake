# What every sign-in page shares: the refusal codes and their texts, the
# verification-code countdown.
qx_test(tst_accountshared SOURCES accounts/tst_accountshared.cpp
  LIBS quorlix_accounts quorlix_widgets quorlix_library quorlix_core qxcore qxplatform)
