package p;
public class D6 implements K1 { }
