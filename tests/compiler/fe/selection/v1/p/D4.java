package p;
public class D4 implements I1, J1 { }
