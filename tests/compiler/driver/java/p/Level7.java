package p;

// Level 7 of a chain of nine classes below Object.
public class Level7 extends Level6 {}
