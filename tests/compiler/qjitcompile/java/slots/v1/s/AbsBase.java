package s;

// First version: left has a body.
public abstract class AbsBase { public int left() { return 2; } }
