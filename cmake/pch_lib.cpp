// The translation unit that compiles the libraries' precompiled header.
