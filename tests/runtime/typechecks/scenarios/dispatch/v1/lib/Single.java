package lib;

public class Single implements ID {}
