package lib;

public class L3 extends L2 implements I3 {}
