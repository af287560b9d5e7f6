package p;

// Level 9 of a chain of nine classes below Object.
public class Level9 extends Level8 {}
