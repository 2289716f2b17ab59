// Nothing: the module a layer is linked into alone, to show that it needs no layer above it.
