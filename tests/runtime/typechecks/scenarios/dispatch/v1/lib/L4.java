package lib;

public class L4 extends L3 {}
