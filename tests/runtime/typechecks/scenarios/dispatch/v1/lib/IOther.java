package lib;

// v2 gives it a default m too, in conflict with ID's.
public interface IOther {}
