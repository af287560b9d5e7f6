package p;
public class D1 implements I1 { }
