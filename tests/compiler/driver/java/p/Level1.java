package p;

// Level 1 of a chain of nine classes below Object.
public class Level1 {}
