package p;

// Level 2 of a chain of nine classes below Object.
public class Level2 extends Level1 {}
