package p;
public class D7 implements I3 { }
