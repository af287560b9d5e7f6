package s;

// Second version, served first: left is abstract.
public abstract class AbsBase { public abstract int left(); }
