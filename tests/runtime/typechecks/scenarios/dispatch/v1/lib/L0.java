package lib;

public class L0 {}
