package p;
public class C extends B { }
