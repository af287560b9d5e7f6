package lib;

public class Specific implements ID, IMore {}
