package s;

// Inherits left.
public class Concrete extends AbsBase {}
