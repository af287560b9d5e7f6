package p;

// Level 8 of a chain of nine classes below Object.
public class Level8 extends Level7 {}
