package q;
public class B2 extends p.A1 { }
