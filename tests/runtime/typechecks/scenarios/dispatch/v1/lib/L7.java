package lib;

public class L7 extends L6 {}
