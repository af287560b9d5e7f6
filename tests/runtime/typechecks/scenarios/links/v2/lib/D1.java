package lib;

public class D1 implements J1, J2 {}
