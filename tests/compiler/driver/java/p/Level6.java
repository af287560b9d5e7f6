package p;

// Level 6 of a chain of nine classes below Object.
public class Level6 extends Level5 {}
