package p;

// Level 4 of a chain of nine classes below Object.
public class Level4 extends Level3 {}
