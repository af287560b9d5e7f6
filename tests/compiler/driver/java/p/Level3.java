package p;

// Level 3 of a chain of nine classes below Object.
public class Level3 extends Level2 {}
