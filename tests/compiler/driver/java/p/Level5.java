package p;

// Level 5 of a chain of nine classes below Object.
public class Level5 extends Level4 {}
