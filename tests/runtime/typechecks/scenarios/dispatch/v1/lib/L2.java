package lib;

public class L2 extends L1 {}
