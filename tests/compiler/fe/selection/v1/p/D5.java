package p;
public class D5 implements I1, K1 { }
