package lib;

public class Box {}
