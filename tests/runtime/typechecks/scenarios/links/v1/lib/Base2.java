package lib;

public class Base2 implements I1 {}
