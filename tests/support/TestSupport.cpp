// The support library holds the shared helpers of every test program.
