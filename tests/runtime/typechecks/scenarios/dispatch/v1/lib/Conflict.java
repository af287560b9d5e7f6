package lib;

public class Conflict implements ID, IOther {}
